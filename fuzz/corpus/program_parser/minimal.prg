global
procedure main
begin
end
