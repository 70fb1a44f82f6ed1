global
  Int x
procedure main
begin
end
