global
  ghost int g := 1
procedure main
  int x := g
begin
end
