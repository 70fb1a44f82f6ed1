global
  int x
procedure main
begin
  assert ((x) + 1 < 5);
end
