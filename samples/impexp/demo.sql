-- What the export of the demo profile needs beside its rows: its owner, the user "demo",
-- enciphered as the password cipher stores a name (the export writes the owner in plain text and
-- the import enciphers it again), and the dictionary rows its two applications lack (an export
-- refuses a target application without tables, fields, indexes or constants).
update zqmap100 set ownr = X'0102030505060808090A3E2C2B15' where mprf = 1;
insert into zqddi100 (appl, dsca, ldat, rsrv, rdir, extn)
  values ('SRC', 'Demo source', '12/14/2026 09:00:00 AM', '', '', 1),
         ('TGT', 'Demo target', '12/14/2026 09:00:00 AM', '', '', 1);
insert into zqddi140 (appl, cpac, cmod, flno) values ('TGT', 'td', 'sls', '400'), ('SRC', 'ld', 'ord', '001');
insert into zqddi200 (appl, cpac, cmod, flno, indn, acti, dupl, pt01)
  values ('TGT', 'td', 'sls', '400', 1, 'Y', 'N', 'orno'), ('SRC', 'ld', 'ord', '001', 1, 'Y', 'N', 'code');
insert into zqddi230 (appl, cpac, cdom, ctnm, cnst, edes)
  values ('TGT', 'tc', 'stat', 'open', '001', 'Open'), ('SRC', 'zz', 'kind', 'order', '1', 'Order');
-- Its own level of the inheritance rows, as a created profile has.
insert into zqmap101 (mprf, levl, vers, rele, cust, pprf) values (1, 1, 'B61U', 'a7', 'demo', 1);
