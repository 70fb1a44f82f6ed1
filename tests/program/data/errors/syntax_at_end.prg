global
procedure main
begin
  skip;

