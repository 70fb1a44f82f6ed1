global
  int x
  tid t
procedure main
begin
  await x = t;
end
