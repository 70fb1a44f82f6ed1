global
procedure main (x:int)
  int x
begin
end
