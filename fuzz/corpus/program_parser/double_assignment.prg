global
  int x
  int y
procedure main
begin
  {
    x := 1;
    y := 2;
    x := 2;
  }
end
