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
