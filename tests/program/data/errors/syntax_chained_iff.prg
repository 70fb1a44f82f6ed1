global
  int a
procedure main
begin
  assert (a = a = a);
end
