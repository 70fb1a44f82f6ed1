global
procedure main
begin
  skip;
  :a] skip;
end
