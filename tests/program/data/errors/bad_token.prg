global
  int x
procedure main
begin
  x := 1; // a comment with a bad token & is no bad token
  x := x & 1;
end
