// Heap writes through addresses and cell variables, heap reads and
// allocation.
global
  addr head
  addr tail := null
  elem e
  tid owner
procedure main
  addr n
  cell k
begin
  n := malloc(e, null, me);
  n->next := head;
  head->data := e;
  n->lockid := me;
  head := n->next;
  e := head->data;
  owner := n->lockid;
  k := rd(heap, head);
  k.next := null;
  k.data := e;
  head->next := malloc(e, tail, #);
end
