global
  int x
procedure main
begin
  { while x < 1 do x := 1; endwhile }
end
