global
  ghost int g
procedure main
begin
  skip $ await (g > 0); $
end
