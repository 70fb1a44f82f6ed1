global
  ghost int g
  int x
procedure main
begin
  skip $ x := g; $
end
