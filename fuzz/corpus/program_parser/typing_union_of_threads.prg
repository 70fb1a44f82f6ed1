global
  addrSet s
  tidSet u
procedure main
begin
  if SingleTh(me) Union s = s then skip; endif
end
