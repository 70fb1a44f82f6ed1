global
  ghost int g
procedure main
begin
  skip $ choice g := 1; _or_ g := 2; endchoice $
end
