// Customer display: the sale in progress, line by line, with its total in large type; after payment a thank-you
// with the amount paid until the next sale starts.
"use strict";

(() => {
  const { connect, quantity, money, element } = OrderDisplay;
  const lines = document.getElementById("lines");
  const cart = document.getElementById("cart");
  const totals = document.getElementById("totals");
  const total = document.getElementById("total");
  const items = document.getElementById("items");
  const welcome = document.getElementById("welcome");
  const thanks = document.getElementById("thanks");
  const paid = document.getElementById("paid");
  let thanking = false;

  function showCart(message) {
    const rows = Array.isArray(message.lines) ? message.lines : [];
    lines.replaceChildren();
    for (const line of rows) {
      const row = element("tr", "line");
      row.append(element("td", "qty", quantity(line.quantity)));
      const name = element("td", "name", String(line.name ?? ""));
      for (const option of Array.isArray(line.options) ? line.options : [])
        name.append(element("div", "option", `+ ${String(option.name ?? "")}`));
      row.append(name);
      row.append(element("td", "amount", money(line.amount)));
      lines.append(row);
    }
    const hasLines = rows.length > 0;
    if (hasLines) thanking = false;
    cart.hidden = !hasLines;
    totals.hidden = !hasLines;
    thanks.hidden = hasLines || !thanking;
    welcome.hidden = hasLines || thanking;
    total.textContent = money(message.total);
    // Lines, not pieces: 0.75 kg of cheese is one item to the customer.
    items.textContent = `${rows.length} item${rows.length === 1 ? "" : "s"}`;
    if (hasLines) lines.lastElementChild.scrollIntoView({ block: "nearest" });
  }

  function showThanks(order) {
    thanking = true;
    paid.textContent = order && order.total ? `Paid ${money(order.total)}` : "";
    cart.hidden = true;
    totals.hidden = true;
    welcome.hidden = true;
    thanks.hidden = false;
  }

  connect((message) => {
    if (message.type === "cart") showCart(message);
    else if (message.type === "order" && !message.replayed) showThanks(message.order);
  });
})();
