global
  int x
procedure main
begin
  { assert (x > 0); }
end
