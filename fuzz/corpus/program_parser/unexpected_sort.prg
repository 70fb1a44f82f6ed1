global
  int b := (p)
procedure main
begin
end
