-- The legacy order-entry database of the sample migration: customers, items and orders as the
-- old system kept them. The demo builds a SQLite file from this script and the flat file
-- item_prices.csv, then imports its tables into the repository's legacy dictionary.
CREATE TABLE customers (
  cust_no      CHAR(6)      NOT NULL PRIMARY KEY,
  name         VARCHAR(35)  NOT NULL,
  street       VARCHAR(40),
  city         VARCHAR(30),
  country      CHAR(3),
  credit_limit NUMERIC(12,2),
  blocked      BOOLEAN      DEFAULT 0,
  created_on   DATE
);

CREATE TABLE items (
  item_no      VARCHAR(16)  NOT NULL PRIMARY KEY,
  description  VARCHAR(40)  NOT NULL,
  unit         CHAR(3),
  weight       REAL,
  list_price   DECIMAL(10,2),
  picture      BLOB
);

CREATE TABLE orders (
  order_no     INTEGER      NOT NULL PRIMARY KEY,
  cust_no      CHAR(6)      NOT NULL REFERENCES customers(cust_no),
  order_date   TIMESTAMP,
  priority     SMALLINT,
  total        DOUBLE,
  remarks      TEXT
);

CREATE TABLE order_lines (
  order_no     INTEGER      NOT NULL REFERENCES orders(order_no),
  line_no      SMALLINT     NOT NULL,
  item_no      VARCHAR(16)  NOT NULL REFERENCES items(item_no),
  quantity     NUMERIC(9,3),
  price        DECIMAL(10,2),
  PRIMARY KEY (order_no, line_no)
);

CREATE TABLE item_prices (
  item_no      VARCHAR(16)  NOT NULL,
  valid_from   DATE         NOT NULL,
  price        DECIMAL(10,2),
  currency     CHAR(3)
);

INSERT INTO customers VALUES
  ('C00010', 'Meridian Tools Ltd', '12 Harbour Road', 'Leeds', 'GBR', 25000.00, 0, '1998-03-02'),
  ('C00020', 'Van Dijk Bouwmaterialen', 'Kade 7', 'Zwolle', 'NLD', 12000.00, 0, '1999-11-15'),
  ('C00030', 'Nordlicht Handel GmbH', 'Am Markt 3', 'Kiel', 'DEU', 0.00, 1, '2001-06-30');

INSERT INTO items VALUES
  ('BOLT-M8-40', 'Hex bolt M8 x 40, zinc', 'PCS', 0.021, 0.18, NULL),
  ('NUT-M8', 'Hex nut M8, zinc', 'PCS', 0.005, 0.05, NULL),
  ('DRILL-HSS-8', 'HSS drill bit 8 mm', 'PCS', 0.030, 3.95, NULL);

INSERT INTO orders VALUES
  (500101, 'C00010', '2003-02-11 09:30:00', 1, 90.00, 'deliver before noon'),
  (500102, 'C00020', '2003-02-12 14:05:00', 2, 39.50, NULL);

INSERT INTO order_lines VALUES
  (500101, 1, 'BOLT-M8-40', 250, 0.18),
  (500101, 2, 'NUT-M8', 250, 0.05),
  (500102, 1, 'DRILL-HSS-8', 10, 3.95);
