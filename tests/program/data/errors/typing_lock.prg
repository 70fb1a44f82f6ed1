global
  int x
procedure main
begin
  x->lock;
end
