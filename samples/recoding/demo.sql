-- Two profiles of the target application RCD for the recoding demo (SQLite). Profile 42 keeps
-- revisions and inherits from profile 41 (its parent VRC R61A/01/base, depth 2) the mapping
-- object of rcitm001, which it has no copy of yet. The string domain rc/name (length 30) and the
-- numeric domain rc/qty are chosen; UOM is the conversion code.
insert into zqmap100 (mprf, sapp, tapp, vers, rele, cust, verf, relf, cusf, dsca, scme, deph)
  values (41, 'SRC', 'RCD', 'R61A', '01', 'base', null, null, null, 'Recoding base profile', 'N', 1),
         (42, 'SRC', 'RCD', 'R61A', '01', 'cus2', 'R61A', '01', 'base', 'Recoding customer profile', 'Y', 2);
insert into zqmap101 (mprf, levl, vers, rele, cust, pprf)
  values (41, 1, 'R61A', '01', 'base', 41), (42, 1, 'R61A', '01', 'cus2', 42), (42, 2, 'R61A', '01', 'base', 41);
insert into zqlgy115 (code, dsca, ival, oval) values ('UOM', 'Units of measure', 'PCS', 'pc'), ('UOM', 'Units of measure', 'KGS', 'kg');

insert into zqddi100 (appl, dsca, ldat, extn) values ('RCD', 'Recoding demo ERP', '1/5/2027 10:00:00 AM', 1);
insert into zqddi220 (appl, cpac, cdom, type, leng) values ('RCD', 'rc', 'name', 'S', 30), ('RCD', 'rc', 'qty', 'L', 0);
insert into zqddi140 (appl, cpac, cmod, flno) values ('RCD', 'rc', 'itm', '001'), ('RCD', 'rc', 'itm', '002');
insert into zqddi150 (appl, cpac, cmod, flno, fdnm, fdno, comb, cdom, dept)
  values ('RCD', 'rc', 'itm', '001', 'name', 1, 'N', 'rcname', 0),
         ('RCD', 'rc', 'itm', '001', 'qty', 2, 'N', 'rcqty', 0),
         ('RCD', 'rc', 'itm', '002', 'dsca', 1, 'N', 'rcname', 0),
         ('RCD', 'rc', 'itm', '002', 'unit', 2, 'N', 'rcname', 0),
         ('RCD', 'rc', 'itm', '002', 'pqty', 3, 'N', 'rcqty', 0);

-- rcitm001 only in the base profile.
insert into zqmap120 (mprf, vers, rele, cust, tcpac, tcmod, tflno, prtx, stat, lusr, ldat, vari, stbl, comt, isms, logn)
  values (41, 'R61A', '01', 'base', 'rc', 'itm', '001', 'migrate a', 'M', 'demo', '2027-01-05 10:00:00', '', 'a', 'Items', 0, '');
insert into zqmap140 (mprf, vers, rele, cust, tcpac, tcmod, tflno, dnum, fdnm, mrul, type, stat, txtn)
  values (41, 'R61A', '01', 'base', 'rc', 'itm', '001', 1, 'name', 'a.name', 0, 'A', ''),
         (41, 'R61A', '01', 'base', 'rc', 'itm', '001', 1, 'qty', 'a.qty', 0, 'A', '');

-- rcitm002 of the customer profile: an expression, a statement block and a rule that holds
-- GetCode already.
insert into zqmap120 (mprf, vers, rele, cust, tcpac, tcmod, tflno, prtx, stat, lusr, ldat, vari, stbl, comt, isms, logn)
  values (42, 'R61A', '01', 'cus2', 'rc', 'itm', '002', 'migrate b', 'M', 'demo', '2027-01-05 10:00:00', '', 'b', 'Prices', 0, '');
insert into zqmap140 (mprf, vers, rele, cust, tcpac, tcmod, tflno, dnum, fdnm, mrul, type, stat, txtn)
  values (42, 'R61A', '01', 'cus2', 'rc', 'itm', '002', 1, 'dsca', 'upper$(b.text)', 0, 'A', ''),
         (42, 'R61A', '01', 'cus2', 'rc', 'itm', '002', 1, 'unit', 'GetCode("UOM" ,b.unit,30 )', 0, 'A', ''),
         (42, 'R61A', '01', 'cus2', 'rc', 'itm', '002', 1, 'pqty',
          'if b.qty > 0 then' || char(13, 10) || '  var.pqty = b.qty' || char(13, 10) || 'endif', 1, 'A', '');
