-- A legacy migration profile over the sample's legacy source (application LEGACY, imported by the
-- demo from samples/legacy) and the sample target ERP dictionary ERP6 (SQLite). Texts with line
-- breaks use char(13, 10) so that the stored rows carry CR LF as the repository does.
insert into zqmap100 (mprf, sapp, tapp, vers, rele, cust, dsca, scme, deph, apln)
  values (2, 'LEGACY', 'ERP6', 'B61U', 'a7', 'lgcy', 'Legacy demo profile', 'N', 1, 'LEGACY');
insert into zqmap101 (mprf, levl, vers, rele, cust, pprf) values (2, 1, 'B61U', 'a7', 'lgcy', 2);
-- The lookup application's connection (the legacy database the demo built).
insert into zqddi101 (appl, sour, logn, pswd) values ('LEGACY', 'LEGACYDSN', 'reader', 'reader-pass');

-- The price list also comes as a flat file, read through the text driver (Schema.ini type letters:
-- U text, T date, D double).
insert into zqlgy140 (appl, cpac, cmod, flno, dsca, sour, logn, pswd)
  values ('LEGACY', 'zq', 'fil', 'item_prices.csv', 'Item prices', 'TXT', '', '');
insert into zqlgy141 (appl, cpac, cmod, flno, dsca, ftyp, sepr, fixd, tcol, cnul, nskp)
  values ('LEGACY', 'zq', 'fil', 'item_prices.csv', 'Item prices', 'D', ',', 0, 0, 0, 0);
insert into zqlgy150 (appl, cpac, cmod, flno, seqn, flna, dsca, dtyp, nrdl)
  values ('LEGACY', 'zq', 'fil', 'item_prices.csv', 1, 'item_no', 'Item', 'U', 0),
         ('LEGACY', 'zq', 'fil', 'item_prices.csv', 2, 'valid_from', 'Valid from', 'T', 0),
         ('LEGACY', 'zq', 'fil', 'item_prices.csv', 3, 'price', 'Price', 'D', 2),
         ('LEGACY', 'zq', 'fil', 'item_prices.csv', 4, 'currency', 'Currency', 'U', 0);

-- Units of the old system and their target codes.
insert into zqlgy115 (code, dsca, ival, oval)
  values ('UNIT', 'Unit of measure', 'PCS', 'pcs'), ('UNIT', 'Unit of measure', 'KG', 'kg');
-- A library function the items include.
insert into zqlib100 (mprf, vers, rele, cust, fnam, dsca, lurn, ldat, fdef, curn, stat)
  values (2, 'B61U', 'a7', 'lgcy', 'latestprice', 'Latest price of an item', 'demo', '12/14/2026 9:00:00 AM',
          'table item_prices.csv' || char(13, 10) || 'Function LatestPrice(p)' || char(13, 10) ||
          char(9) || 'LatestPrice = CDbl(p)' || char(13, 10) || 'End Function', '', 'M');

-- Items from the items table (one record per item, dump 1). Each item's price is the last line of
-- the price list (the file lists an item's prices by date) read for it through the text driver.
insert into zqmap120 (mprf, vers, rele, cust, tcpac, tcmod, tflno, prtx, stat, lusr, vari, stbl, comt, isms)
  values (2, 'B61U', 'a7', 'lgcy', 'tc', 'ibd', '001', 'migrate items', 'V', 'demo',
          'Dim nPrice' || char(13, 10) || 'Dim varstr_item' || char(13, 10) || '#include <latestprice>', 'items', 'Items', 0);
insert into zqmap130 (mprf, vers, rele, cust, tcpac, tcmod, tflno, scpac, scmod, sflno, icod, qury)
  values (2, 'B61U', 'a7', 'lgcy', 'tc', 'ibd', '001', 'zq', 'tbl', 'items', 'S', 'select * from items'),
         (2, 'B61U', 'a7', 'lgcy', 'tc', 'ibd', '001', 'zq', 'tbl', 'items', 'D', 'nPrice = empty()' || char(13, 10) ||
          'varstr_item = items.item_no' || char(13, 10) || 'migrate item_prices.csv' || char(13, 10) || 'dump 1'),
         (2, 'B61U', 'a7', 'lgcy', 'tc', 'ibd', '001', 'zq', 'fil', 'item_prices.csv', 'S',
          'select item_prices.* from item_prices.csv where item_prices.item_no = varstr_item'),
         (2, 'B61U', 'a7', 'lgcy', 'tc', 'ibd', '001', 'zq', 'fil', 'item_prices.csv', 'D',
          'nPrice = item_prices.price');
insert into zqmap140 (mprf, vers, rele, cust, tcpac, tcmod, tflno, dnum, fdnm, mrul, type, stat)
  values (2, 'B61U', 'a7', 'lgcy', 'tc', 'ibd', '001', 1, 'item', 'items.item_no', 0, 'A'),
         (2, 'B61U', 'a7', 'lgcy', 'tc', 'ibd', '001', 1, 'dsca', 'items.description', 0, 'A'),
         (2, 'B61U', 'a7', 'lgcy', 'tc', 'ibd', '001', 1, 'cuni', 'get.code("UNIT", items.unit)', 0, 'A'),
         (2, 'B61U', 'a7', 'lgcy', 'tc', 'ibd', '001', 1, 'wght', 'items.weight', 0, 'A'),
         (2, 'B61U', 'a7', 'lgcy', 'tc', 'ibd', '001', 1, 'stat', 'target(tcstat.active)', 0, 'A'),
         (2, 'B61U', 'a7', 'lgcy', 'tc', 'ibd', '001', 1, 'cdat', 'empty()', 0, 'A'),
         (2, 'B61U', 'a7', 'lgcy', 'tc', 'ibd', '001', 1, 'cprc',
          'var.tcibd001_cprc = LatestPrice(nPrice)', 1, 'A');

-- Sales orders and their lines in one M-script: each order is dumped (dump 1), then its lines
-- (dump 2) are read in a loop of their own.
insert into zqmap120 (mprf, vers, rele, cust, tcpac, tcmod, tflno, prtx, stat, lusr, vari, stbl, comt, isms)
  values (2, 'B61U', 'a7', 'lgcy', 'td', 'sls', '040', 'migrate orders',
          'V', 'demo', '', 'orders,order_lines', 'Sales orders', 1),
         (2, 'B61U', 'a7', 'lgcy', 'td', 'sls', '041', '', 'V', 'demo', '', 'order_lines', 'Order lines', 1);
insert into zqmap170 (mprf, vers, rele, cust, bpac, bmod, bflno, cpac, cmod, cflno)
  values (2, 'B61U', 'a7', 'lgcy', 'td', 'sls', '040', 'td', 'sls', '040'),
         (2, 'B61U', 'a7', 'lgcy', 'td', 'sls', '040', 'td', 'sls', '041');
insert into zqmap130 (mprf, vers, rele, cust, tcpac, tcmod, tflno, scpac, scmod, sflno, icod, qury)
  values (2, 'B61U', 'a7', 'lgcy', 'td', 'sls', '040', 'zq', 'tbl', 'orders', 'S', 'select * from orders'),
         (2, 'B61U', 'a7', 'lgcy', 'td', 'sls', '040', 'zq', 'tbl', 'orders', 'D',
          'dump 1' || char(13, 10) || 'varint_order = orders.order_no' || char(13, 10) || 'migrate order_lines'),
         (2, 'B61U', 'a7', 'lgcy', 'td', 'sls', '040', 'zq', 'tbl', 'order_lines', 'D', 'dump 2'),
         (2, 'B61U', 'a7', 'lgcy', 'td', 'sls', '040', 'zq', 'tbl', 'order_lines', 'S',
          'select * from order_lines where order_lines.order_no = varint_order');
insert into zqmap140 (mprf, vers, rele, cust, tcpac, tcmod, tflno, dnum, fdnm, mrul, type, stat)
  values (2, 'B61U', 'a7', 'lgcy', 'td', 'sls', '040', 1, 'orno', 'orders.order_no', 0, 'A'),
         (2, 'B61U', 'a7', 'lgcy', 'td', 'sls', '040', 1, 'ofbp', 'orders.cust_no', 0, 'A'),
         (2, 'B61U', 'a7', 'lgcy', 'td', 'sls', '040', 1, 'odat', 'orders.order_date', 0, 'A'),
         (2, 'B61U', 'a7', 'lgcy', 'td', 'sls', '040', 1, 'ordt', 'target(tdordt.normal)', 0, 'A'),
         (2, 'B61U', 'a7', 'lgcy', 'td', 'sls', '041', 2, 'orno', 'order_lines.order_no', 0, 'A'),
         (2, 'B61U', 'a7', 'lgcy', 'td', 'sls', '041', 2, 'pono', 'order_lines.line_no', 0, 'A'),
         (2, 'B61U', 'a7', 'lgcy', 'td', 'sls', '041', 2, 'item', 'order_lines.item_no', 0, 'A'),
         (2, 'B61U', 'a7', 'lgcy', 'td', 'sls', '041', 2, 'qoor', 'order_lines.quantity', 0, 'A');
insert into zqmap160 (mprf, vers, rele, cust, tcpac, tcmod, tflno, func)
  values (2, 'B61U', 'a7', 'lgcy', 'td', 'sls', '040',
          'Function Total(q, p)' || char(13, 10) || char(9) || 'Total = q * p' || char(13, 10) || 'End Function');
-- Orders are split over runs by customer.
insert into zqmap300 (ttbl, stbl, flst) values ('tdsls040', 'orders', 'cust_no');
