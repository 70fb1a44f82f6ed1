global
  int x
  tid x
procedure main
begin
end
