global
  ghost int g := 1
  int x := g + 1
procedure main
begin
end
