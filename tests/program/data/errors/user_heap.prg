global
  mem heap
procedure main
begin
end
