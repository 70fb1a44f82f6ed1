global
  int x
procedure main
begin
  x := null;
end
