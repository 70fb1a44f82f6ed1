global
  elem e
procedure main
begin
  mkcell(e, null, me).next := null;
end
