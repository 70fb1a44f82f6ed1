global
  int a
  int b
  int c
procedure main
begin
  assert (a < b < c);
end
