// Shared by the order display pages: one web socket to the till's order display server, reconnecting after a drop,
// with the connection state shown in #status. The page was opened by the paired address the till shows,
// "/<display key>/<page>"; the socket presents the same key: "/<display key>/ws" on the host that served the page.
"use strict";

const OrderDisplay = (() => {
  const RETRY_MIN_MS = 500;
  const RETRY_MAX_MS = 5000;

  function connect(onMessage, onOpen) {
    let socket = null;
    let retryMs = RETRY_MIN_MS;
    const status = document.getElementById("status");

    function setStatus(online) {
      if (!status) return;
      status.textContent = online ? "Connected" : "Connecting\u2026";
      status.classList.toggle("online", online);
    }

    function open() {
      const scheme = location.protocol === "https:" ? "wss:" : "ws:";
      const key = location.pathname.split("/")[1] || "";
      socket = new WebSocket(`${scheme}//${location.host}/${key}/ws`);
      socket.addEventListener("open", () => {
        retryMs = RETRY_MIN_MS;
        setStatus(true);
        if (onOpen) onOpen();
      });
      socket.addEventListener("message", (event) => {
        if (typeof event.data !== "string") return;
        let message;
        try {
          message = JSON.parse(event.data);
        } catch (e) {
          return; // not one of ours
        }
        if (message && typeof message === "object" && typeof message.type === "string") onMessage(message);
      });
      socket.addEventListener("close", () => {
        setStatus(false);
        setTimeout(open, retryMs);
        retryMs = Math.min(retryMs * 2, RETRY_MAX_MS);
      });
    }

    setStatus(false);
    open();
    return {
      send(message) {
        if (socket && socket.readyState === WebSocket.OPEN) socket.send(JSON.stringify(message));
      },
    };
  }

  // Quantities as a person reads them: 2, 0.75, 1.5.
  function quantity(value) {
    const n = Number(value);
    if (!Number.isFinite(n)) return "";
    return Number.isInteger(n) ? String(n) : String(Math.round(n * 1000) / 1000);
  }

  // Amounts arrive as text with two decimals, exactly as the till computed them; they are shown unchanged.
  function money(text) {
    return typeof text === "string" && text !== "" ? `$${text}` : "";
  }

  function element(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  return { connect, quantity, money, element };
})();
