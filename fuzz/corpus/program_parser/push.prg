// Pushing a new cell on a shared stack of cells, guarded by a lock on the
// top cell; the counter of pushes is ghost code.
global
  addr top := null
  elem value
  ghost int pushes := 0

procedure main
  addr fresh
begin
  fresh := malloc(value, null, #);
  while true do
    await (top->lockid = #);
    { if top->lockid = # then top->lockid := me; endif }
    fresh->next := top;
    top := fresh $ pushes := pushes + 1; $
  endwhile
end
