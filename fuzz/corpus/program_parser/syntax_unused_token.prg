global
  int x
procedure main
begin
  assert (x = 1 <-> x = 2);
end
