-- The standard catalogue that the tests browse. Names are exact: tests refer to them through Catalogue.h.
SET NAMES utf8mb4;

CREATE DATABASE shop CHARACTER SET utf8mb4;
CREATE TABLE shop.order_lines (
    order_id INT NOT NULL,
    line_no INT NOT NULL,
    product VARCHAR(40),
    qty INT,
    PRIMARY KEY (order_id, line_no),
    KEY by_product (product)
);
CREATE TABLE shop.notes (body TEXT);
CREATE TABLE shop.customers (id INT PRIMARY KEY, name VARCHAR(40));
CREATE TABLE shop.column_kinds (
    id INT UNSIGNED NOT NULL AUTO_INCREMENT,
    delta BIGINT NOT NULL DEFAULT -1,
    price DECIMAL(10,2) NOT NULL DEFAULT 0.00,
    title VARCHAR(60) CHARACTER SET latin1 NOT NULL,
    size ENUM('small','it''s big') DEFAULT 'small',
    area INT AS (id * 2) VIRTUAL,
    note TEXT,
    code CHAR(3) NULL DEFAULT '',
    made DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,
    PRIMARY KEY (id, delta),
    UNIQUE KEY title_code (title, code)
);

CREATE DATABASE empty_db CHARACTER SET utf8mb4;

CREATE DATABASE `odd name-with.dots` CHARACTER SET utf8mb4;
CREATE TABLE `odd name-with.dots`.`a table` (`a column` INT, `col``tick` INT);

CREATE DATABASE `back``tick` CHARACTER SET utf8mb4;
CREATE TABLE `back``tick`.`t``1` (x INT);

CREATE DATABASE `fields` CHARACTER SET utf8mb4;
CREATE TABLE `fields`.`index` (`fields` INT, `index` INT, KEY `fields` (`fields`));

CREATE DATABASE `index` CHARACTER SET utf8mb4;
CREATE TABLE `index`.`fields` (a INT);

CREATE DATABASE `café_日本` CHARACTER SET utf8mb4;
CREATE TABLE `café_日本`.`ünï` (`名前` INT);

-- Tables of each kind, with sizes, comments and foreign keys across databases (kinds_db and
-- links_db reference each other).
CREATE DATABASE kinds_db CHARACTER SET utf8mb4;
CREATE TABLE kinds_db.parent (id INT PRIMARY KEY, code INT NOT NULL, orders_id INT, UNIQUE KEY by_code (code))
    ENGINE=InnoDB COMMENT='it''s "quoted",\na second line, 4 bytes: 😀';
CREATE TABLE kinds_db.`child``tick` (id INT PRIMARY KEY, parent_id INT,
    CONSTRAINT `to parent` FOREIGN KEY (parent_id) REFERENCES kinds_db.parent (id)) ENGINE=InnoDB;
CREATE TABLE kinds_db.counted (n INT, KEY by_n (n)) ENGINE=MyISAM COMMENT='counted exactly';
INSERT INTO kinds_db.counted VALUES (1), (2), (3);
CREATE TABLE kinds_db.paged (n INT) ENGINE=Aria;
CREATE VIEW kinds_db.parent_codes AS SELECT code FROM kinds_db.parent;
CREATE SEQUENCE kinds_db.numbers;
CREATE DATABASE links_db CHARACTER SET utf8mb4;
CREATE TABLE links_db.orders (id INT PRIMARY KEY, parent_id INT, parent_code INT,
    CONSTRAINT to_parent FOREIGN KEY (parent_id) REFERENCES kinds_db.parent (id),
    CONSTRAINT to_code FOREIGN KEY (parent_code) REFERENCES kinds_db.parent (code)) ENGINE=InnoDB;
ALTER TABLE kinds_db.parent ADD CONSTRAINT to_orders FOREIGN KEY (orders_id) REFERENCES links_db.orders (id);

-- The databases that the search and Refresh tests fill, made here so that the list of databases
-- stays the same while other tests read it.
CREATE DATABASE find_catalogue;
CREATE DATABASE find_refresh;
CREATE DATABASE find_refresh_list;

-- find_catalogue: tab_0000 to tab_0299 with col_0 to col_9 (every hundredth also customer_id),
-- and names that differ only by case or accent, or hold `%` and `_`.
DELIMITER //
BEGIN NOT ATOMIC
    FOR T IN 0 .. 299 DO
        EXECUTE IMMEDIATE CONCAT('CREATE TABLE find_catalogue.tab_', LPAD(T, 4, '0'),
            ' (col_0 INT, col_1 INT, col_2 INT, col_3 INT, col_4 INT, col_5 INT, col_6 INT,',
            ' col_7 INT, col_8 INT, col_9 INT', IF(T MOD 100 = 0, ', customer_id INT', ''), ')');
    END FOR;
END//
DELIMITER ;
CREATE TABLE find_catalogue.cafe (a INT);
CREATE TABLE find_catalogue.`café` (a INT);
CREATE TABLE find_catalogue.MixedCase (a INT);
CREATE TABLE find_catalogue.mixedcase (a INT);
CREATE TABLE find_catalogue.`pct%tbl` (a INT);
CREATE TABLE find_catalogue.pctXtbl (a INT);
CREATE TABLE find_catalogue.under_score (a INT);
CREATE TABLE find_catalogue.underXscore (a INT);

-- The account whose password the option-file tests keep in their files; made here because
-- several of those tests log in with it at once.
CREATE USER 'optfile'@'127.0.0.1' IDENTIFIED BY 'opt #file pw';
GRANT SELECT ON `shop`.* TO 'optfile'@'127.0.0.1';
