// Every statement kind, ghost code, an atomic block, labels, a procedure
// with parameters and locals, and a name used without declaration.
global
  int x := 0
  int y > 0
  ghost int g := 0
  addr a
  addr b := null
  cell c
  elem d
  bool f := x = 0
  tidSet s
  tid t inTh s
assume x = 0 /\ t = t

procedure main (n:int, p:addr)
  int i := 1
  ghost bool done := false
begin
  :init skip;
  assert (x >= 0);
  await (y > 0) $ g := g + 1; $
  noncritical;
  critical $ $
  :body[
  x := x + n;
  f := (f) \/ x < 3;
  c.data := d;
  a->next := p;
  a->lock;
  a->unlock;
  :body]
  if x = 1 then
    y := 2;
  else
    y := 3;
  endif $ done := true; $
  while i < n do
    i := i + 1;
  endwhile
  choice
    x := 1;
  _or_
    x := 2;
  endchoice
  {
    await x > 0;
    x := y;
    y := x;
    if y = 1 then b := a; endif
  } $ done := false; $
  u := me;
end
