global
  int x
procedure main
begin
  x := 1
  x := 2;
end
