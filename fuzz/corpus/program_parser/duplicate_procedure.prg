global
procedure main
begin
end
procedure main
begin
end
