global
procedure worker
begin
  skip;
end
