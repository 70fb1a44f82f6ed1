global
  int x
  addr y
procedure main
begin
  x := y + 1;
end
