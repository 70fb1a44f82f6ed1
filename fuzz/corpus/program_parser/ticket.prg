// A ticket lock: each thread draws a ticket and waits until it is served.
// The critical section runs between the labels cs[ and cs].
global
  int ticket := 0
  int serving := 0
  ghost int inside := 0

procedure main
  int mine := 0
begin
  while true do
    noncritical;
    { mine := ticket; ticket := ticket + 1; }
    await (mine = serving) $ inside := inside + 1; $
    :cs[
    critical;
    :cs]
    serving := serving + 1 $ inside := inside - 1; $
  endwhile
end
