-- Rule printing demo (SQLite): profile 23 under revision control, with
--   tdsls410  an ordinary object: migrate and dump statements, documentation texts, a price
--             array of 3 elements of which pric(3) has no rule, a revision 1 and a copy checked
--             out under the development VRC B61U/a7/dev1;
--   tdsls420  an M-script over tdsls420 and tdsls421.
-- Texts with line breaks use char(13, 10): the repository stores CR LF.
insert into zqmap100 (mprf, sapp, tapp, vers, rele, cust, dsca, scme, deph)
  values (23, 'SRC', 'PRT', 'B61U', 'a7', 'prnt', 'Printing demo profile', 'Y', 1);
insert into zqmap101 (mprf, levl, vers, rele, cust, pprf) values (23, 1, 'B61U', 'a7', 'prnt', 23);
insert into zqmap105 (mprf, vers, rele, cust, dver, drel, dcus) values (23, 'B61U', 'a7', 'prnt', 'B61U', 'a7', 'dev1');

-- Target fields (application PRT).
insert into zqddi150 (appl, cpac, cmod, flno, fdnm, fdno, comb, cdom, dept, mand, dsca)
  values ('PRT', 'td', 'sls', '410', 'orno', 1, 'N', 'tdorno', 0, 'Y', 'Order'),
         ('PRT', 'td', 'sls', '410', 'pono', 2, 'N', 'tcpono', 0, 'Y', 'Position'),
         ('PRT', 'td', 'sls', '410', 'item', 3, 'N', 'tcitem', 0, 'N', 'Item'),
         ('PRT', 'td', 'sls', '410', 'pric', 4, 'N', 'tcamnt', 3, 'N', 'Prices'),
         ('PRT', 'td', 'sls', '410', 'oref', 5, 'Y', null, 0, 'N', 'Order and position'),
         ('PRT', 'td', 'sls', '420', 'orno', 1, 'N', 'tdorno', 0, 'Y', 'Order'),
         ('PRT', 'td', 'sls', '420', 'odat', 2, 'N', 'tcdate', 0, 'N', 'Order date'),
         ('PRT', 'td', 'sls', '421', 'orno', 1, 'N', 'tdorno', 0, 'Y', 'Order'),
         ('PRT', 'td', 'sls', '421', 'pono', 2, 'N', 'tcpono', 0, 'Y', 'Position');

-- tdsls410, current rows (checked out).
insert into zqmap120 (mprf, vers, rele, cust, tcpac, tcmod, tflno, prtx, stat, lusr, vari, stbl, comt, txtn, isms, logn)
  values (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '410',
          '| order lines of open orders only' || char(13, 10) || 'Migrate ldord001' || char(13, 10) ||
          'if ldord001.stat = "O" then' || char(13, 10) || '    dump 1' || char(13, 10) || 'endif',
          'C', 'demo', '#include "itm_lib"~^~long~|~nLines~^~domain tcamnt~|~nTotal', 'ldord001',
          'Order lines from the legacy order file', 'Closed orders (status C) stay behind; <all> & more.', 0, 'demo');
insert into zqmap130 (mprf, vers, rele, cust, tcpac, tcmod, tflno, scpac, scmod, sflno, icod, qury, txtn)
  values (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '410', 'ld', 'ord', '001', 'S',
          'select ldord001.*' || char(13, 10) || 'from ldord001' || char(13, 10) || 'where ldord001.qty > 0' ||
          char(13, 10) || 'order by ldord001.orno', 'Lines with a quantity of 0 are skipped (qty<=0 & empty)'),
         (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '410', 'ld', 'ord', '001', 'D', 'nLines = nLines + 1', null),
         (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '410', 'ld', 'ord', '001', 'E', 'message("no open order lines")', null),
         (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '410', 'ld', 'ord', '001', 'X', '| end of the order lines', null);
insert into zqmap140 (mprf, vers, rele, cust, tcpac, tcmod, tflno, dnum, fdnm, mrul, type, stat, txtn)
  values (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '410', 1, 'orno', 'ldord001.orno', 0, 'A', null),
         (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '410', 1, 'pono', 'ldord001.line', 0, 'A', null),
         (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '410', 1, 'item', 'strip$(ldord001.item)', 0, 'A',
          'Item codes lose their blanks' || char(13, 10) || 'and keep their case'),
         (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '410', 1, 'pric(1)', 'ldord001.price', 0, 'A', null),
         (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '410', 1, 'pric(2)',
          'if ldord001.disc > 0 then' || char(13, 10) || '    pric(2) = net.price(ldord001.price, ldord001.disc)' ||
          char(13, 10) || 'endif', 1, 'A', 'Discounted price; 0 when a<b & no discount');
insert into zqmap160 (mprf, vers, rele, cust, tcpac, tcmod, tflno, func)
  values (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '410',
          'function extern double net.price(double p, double d)' || char(13, 10) || '{' || char(13, 10) ||
          '    if d > 0 and d < 100 then   | a discount in percent' || char(13, 10) ||
          '        return(p * (1 - d / 100))' || char(13, 10) || '    endif' || char(13, 10) ||
          '    return(p)' || char(13, 10) || '}');

-- tdsls410, revision 1.
insert into zqmap110 (mprf, vers, rele, cust, tcpac, tcmod, tflno, revi, rinf, isid, sdat, pexp, logn)
  values (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '410', 1, 'First version', 'demo', '2026-12-01', 0, 'demo');
insert into zqmap125 (mprf, vers, rele, cust, tcpac, tcmod, tflno, revi, prtx, logn, vari, csta, stbl, isms, txtn, comt)
  values (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '410', 1, 'migrate ldord001' || char(13, 10) || 'dump 1', 'demo',
          'long~|~nLines', 'C', 'ldord001', 0, null, 'Order lines, first version');
insert into zqmap135 (mprf, vers, rele, cust, tcpac, tcmod, tflno, scpac, scmod, sflno, icod, revi, qury, logn, csta, txtn)
  values (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '410', 'ld', 'ord', '001', 'S', 1,
          'select ldord001.*' || char(13, 10) || 'from ldord001', 'demo', 'C', null);
insert into zqmap145 (mprf, vers, rele, cust, tcpac, tcmod, tflno, dnum, fdnm, revi, mrul, type, logn, stat, csta, txtn)
  values (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '410', 1, 'orno', 1, 'ldord001.orno', 0, 'demo', 'A', 'C', null),
         (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '410', 1, 'pono', 1, 'ldord001.line', 0, 'demo', 'A', 'C', null),
         (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '410', 1, 'item', 1, 'ldord001.item', 0, 'demo', 'A', 'C', null);

-- tdsls410, the copy checked out under the development VRC.
insert into zqmap120 (mprf, vers, rele, cust, tcpac, tcmod, tflno, prtx, stat, lusr, vari, stbl, comt, txtn, isms, logn)
  select mprf, vers, rele, 'dev1', tcpac, tcmod, tflno, prtx, 'M', lusr, vari, stbl, comt, txtn, isms, logn
  from zqmap120 where mprf = 23 and cust = 'prnt' and tflno = '410';
insert into zqmap130 (mprf, vers, rele, cust, tcpac, tcmod, tflno, scpac, scmod, sflno, icod, qury, txtn)
  select mprf, vers, rele, 'dev1', tcpac, tcmod, tflno, scpac, scmod, sflno, icod, qury, txtn
  from zqmap130 where mprf = 23 and cust = 'prnt' and tflno = '410';
insert into zqmap140 (mprf, vers, rele, cust, tcpac, tcmod, tflno, dnum, fdnm, mrul, type, stat, txtn)
  select mprf, vers, rele, 'dev1', tcpac, tcmod, tflno, dnum, fdnm, mrul, type, stat, txtn
  from zqmap140 where mprf = 23 and cust = 'prnt' and tflno = '410';
update zqmap140 set mrul = 'toupper$(strip$(ldord001.item))', txtn = 'Item codes in capitals'
  where mprf = 23 and cust = 'dev1' and fdnm = 'item';
insert into zqmap160 (mprf, vers, rele, cust, tcpac, tcmod, tflno, func)
  select mprf, vers, rele, 'dev1', tcpac, tcmod, tflno, func
  from zqmap160 where mprf = 23 and cust = 'prnt' and tflno = '410';

-- The M-script tdsls420 over tdsls420 and tdsls421.
insert into zqmap170 (mprf, vers, rele, cust, bpac, bmod, bflno, cpac, cmod, cflno)
  values (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '420', 'td', 'sls', '420'),
         (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '420', 'td', 'sls', '421');
insert into zqmap120 (mprf, vers, rele, cust, tcpac, tcmod, tflno, prtx, stat, lusr, vari, stbl, isms)
  values (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '420',
          'migrate ldord002' || char(13, 10) || 'dump 1', 'M', 'demo', 'long~|~nOrders', 'ldord002', 1),
         (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '421', null, 'M', 'demo', '', 'ldord002', 1);
insert into zqmap130 (mprf, vers, rele, cust, tcpac, tcmod, tflno, scpac, scmod, sflno, icod, qury)
  values (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '420', 'ld', 'ord', '002', 'S', 'select ldord002.*' || char(13, 10) || 'from ldord002'),
         (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '420', 'ld', 'ord', '002', 'D',
          'nOrders = nOrders + 1' || char(13, 10) || 'dump 2');
insert into zqmap140 (mprf, vers, rele, cust, tcpac, tcmod, tflno, dnum, fdnm, mrul, type, stat)
  values (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '420', 1, 'orno', 'ldord002.orno', 0, 'A'),
         (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '420', 1, 'odat', 'ldord002.date', 0, 'A'),
         (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '421', 2, 'orno', 'ldord002.orno', 0, 'A'),
         (23, 'B61U', 'a7', 'prnt', 'td', 'sls', '421', 2, 'pono', 'ldord002.line', 0, 'A');
