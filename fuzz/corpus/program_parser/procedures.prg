// Positions run on across procedures; a local may share a global's name;
// labels after the last statement mark the next position; undeclared names
// become formula parameters, newest first.
global
  int x := 1
  int k
procedure worker (m:int, q:tid)
  int x := 2
  int j := m
begin
  :w1 j := j + x;
  q := me;
  :after
end
procedure idle
begin
end
procedure main
  tid w
begin
  :m1[ w := v;
  k := x + 1;
  :m1] await (v = z);
end
