global
  cell c
  addr a
procedure main
begin
  c.data :=
    a;
end
