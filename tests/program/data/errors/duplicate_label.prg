global
procedure main
begin
  :a skip;
  :a skip;
end
