global
  int x
procedure main
begin
  x := 1073741824;
end
