// Kitchen display: each stored sale arrives as an order card, newest last; tapping a card marks the order done
// here and on every other display (an "order-done" message).
"use strict";

(() => {
  const { connect, quantity, element } = OrderDisplay;
  const orders = document.getElementById("orders");
  const empty = document.getElementById("empty");
  const count = document.getElementById("count");
  const MAX_CARDS = 200;
  const done = new Set(); // ids marked done, so a replayed order does not come back

  function refresh() {
    const open = orders.children.length;
    count.textContent = `${open} open`;
    empty.hidden = open > 0;
  }

  function cardOf(id) {
    return Array.from(orders.children).find((card) => card.dataset.id === id);
  }

  function timeOf(text) {
    // "2026-12-15T12:30:05" -> "12:30"
    const match = /T(\d{2}:\d{2})/.exec(text || "");
    return match ? match[1] : "";
  }

  function addOrder(order) {
    if (!order || typeof order.id !== "string" || order.id === "") return;
    if (done.has(order.id) || cardOf(order.id)) return;
    const card = element("article", "order");
    card.dataset.id = order.id;
    card.tabIndex = 0;
    card.setAttribute("role", "button");
    card.setAttribute("aria-label", `Order ${order.id}, tap when done`);

    const head = element("div", "order-head");
    head.append(element("span", "order-time", timeOf(order.time)));
    head.append(element("span", "order-id", `#${order.id.slice(-4)}`));
    card.append(head);
    if (order.customer) card.append(element("div", "order-customer", order.customer));

    const list = element("ul", "order-lines");
    for (const line of Array.isArray(order.lines) ? order.lines : []) {
      const item = element("li", "order-line");
      item.append(element("span", "qty", `${quantity(line.quantity)} \u00d7`));
      item.append(element("span", "name", String(line.name ?? "")));
      const options = Array.isArray(line.options) ? line.options : [];
      if (options.length) {
        const sub = element("ul", "order-options");
        for (const option of options)
          sub.append(element("li", "", `+ ${quantity(option.quantity)} \u00d7 ${String(option.name ?? "")}`));
        item.append(sub);
      }
      list.append(item);
    }
    card.append(list);
    if (order.notes) card.append(element("div", "order-notes", order.notes));
    card.append(element("div", "order-hint", "Tap when done"));

    card.addEventListener("click", () => markDone(order.id, true));
    card.addEventListener("keydown", (event) => {
      if (event.key === "Enter" || event.key === " ") {
        event.preventDefault();
        markDone(order.id, true);
      }
    });
    orders.append(card);
    while (orders.children.length > MAX_CARDS) orders.firstElementChild.remove();
    refresh();
  }

  function markDone(id, tell) {
    done.add(id);
    const card = cardOf(id);
    if (card) card.remove();
    refresh();
    if (tell) link.send({ type: "order-done", id });
  }

  const link = connect((message) => {
    if (message.type === "order") addOrder(message.order);
    else if (message.type === "order-done" && typeof message.id === "string") markDone(message.id, false);
  });
  refresh();
})();
