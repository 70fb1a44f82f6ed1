// Branches and bodies that end with another if, while or choice.
global
  int x
procedure main
begin
  while x < 10 do
    if x = 3 then
      x := 4;
    endif
  endwhile
  if x = 1 then
    while x > 0 do
      x := x - 1;
    endwhile
  else
    choice
      x := 1;
    _or_
      if x = 2 then
        x := 5;
      else
        x := 6;
      endif
    endchoice
  endif
  while x > 0 do
    choice
      x := x - 1;
    _or_
      while x > 5 do
        x := x - 2;
      endwhile
    endchoice
  endwhile
  if x = 0 then
    if x = 0 then
      skip;
    endif
  endif
  skip;
end
