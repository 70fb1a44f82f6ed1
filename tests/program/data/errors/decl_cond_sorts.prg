global
  tid x < 5
procedure main
begin
end
