global
  cell c
procedure main
begin
  c.lockid := me;
end
