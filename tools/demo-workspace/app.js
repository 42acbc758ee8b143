'use strict';
// The demo page's behaviour: load the task list, and ask for a notification when the button is pressed.
(async () => {
  const list = document.getElementById('items');
  const items = await (await fetch('/api/items')).json();
  list.replaceChildren(
    ...items.map((item) => {
      const li = document.createElement('li');
      const title = document.createElement('span');
      title.textContent = item.title;
      const meta = document.createElement('span');
      meta.className = 'meta';
      meta.textContent = `${item.owner} · due ${item.due}`;
      li.append(title, meta);
      return li;
    }),
  );
})();

document.getElementById('notify').addEventListener('click', async () => {
  const status = document.getElementById('notify-status');
  if (!('Notification' in window)) {
    status.textContent = 'Notifications are not available here.';
    return;
  }
  const permission = await Notification.requestPermission();
  if (permission !== 'granted') {
    status.textContent = 'Notifications are turned off.';
    return;
  }
  new Notification('Halvex', { body: 'You will be notified about new tasks.' });
  status.textContent = 'Notification sent.';
});
