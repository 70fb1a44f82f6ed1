global
  ghost int g
  int x
procedure main
begin
  x := g;
end
